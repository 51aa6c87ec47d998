// Shared between the stand-in's own source files only.
#ifndef TOLVANE_WINSTUB_INTERNAL_H
#define TOLVANE_WINSTUB_INTERNAL_H

namespace winstub {
void ResetFaults();
void ResetUser();
void ResetFiles();
void ResetDialogs();
} // namespace winstub

#endif
