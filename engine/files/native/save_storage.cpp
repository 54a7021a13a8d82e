// The desktop's save folder is on the disk: a committed write is already flushed there.
#include "engine/files/save_storage.h"

namespace engine {

void persist_saved_files() {}

}  // namespace engine
