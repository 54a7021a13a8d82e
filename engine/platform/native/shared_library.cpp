// POSIX: dlopen and dlsym.
#include "engine/platform/shared_library.h"

#include <dlfcn.h>

namespace engine {

// RTLD_NOW binds the library's undefined symbols while loading, so an unresolved one fails here,
// not mid-call.
void* open_shared_library(const SharedLibraryName& name) { return dlopen(name.linux_name, RTLD_NOW | RTLD_LOCAL); }

void* find_symbol(void* library, const char* symbol) { return library ? dlsym(library, symbol) : nullptr; }

}  // namespace engine
