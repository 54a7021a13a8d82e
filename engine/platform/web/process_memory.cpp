// The browser: WebAssembly memory has no page faults to save.
#include "engine/platform/process_memory.h"

namespace engine {

void prepare_process_heap() {}

}  // namespace engine
