// Shared between the stand-in's own source files only.
#ifndef TOLVANE_WINSTUB_INTERNAL_H
#define TOLVANE_WINSTUB_INTERNAL_H

#include <string>

namespace winstub {
// Counts the call of the named function and says whether it must fail now.
bool ShouldFail(const std::string &name);
// Counts a call of a function that never fails.
int CountCall(const std::string &name);

void ResetUser();
void ResetFiles();
void ResetDialogs();
} // namespace winstub

#endif
