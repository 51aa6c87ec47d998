// Files: to be filled in with the document commands.
#include "internal.h"

namespace winstub {
void ResetFiles() {}
} // namespace winstub
