#pragma once
// How the process takes its memory. A start decodes and draws several full-screen pictures
// (the menu background, the renderer's target, their copies), and each fresh 4 KB page it
// touches costs a page fault: several thousand of them, a good part of the start-up's time.
//
//   int main() { engine::prepare_process_heap(); ... }   // first thing, once
namespace engine {

/// Tunes the allocator for the game: big blocks come from the heap (freed ones are used again
/// instead of being unmapped and faulted in anew), and the heap is grown once in a large step
/// that the system may back with huge pages. Call once, first thing in main(); a second call
/// does nothing. Does nothing in the browser build.
void prepare_process_heap();

}  // namespace engine
