// In the browser the arguments come from the page's address as bytes, as on the desktop.
#include "engine/app/native/program_arguments.cpp"  // NOLINT(bugprone-suspicious-include)
