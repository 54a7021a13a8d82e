// In the browser, as on the desktop, a path is bytes and the engine's texts are those bytes.
#include "engine/files/native/utf8_path.cpp"  // NOLINT(bugprone-suspicious-include)
