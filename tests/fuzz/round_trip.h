// What a load, a save and a load again must do with any file content,
// through the stand-in over real files.
#ifndef TOLVANE_ROUND_TRIP_H
#define TOLVANE_ROUND_TRIP_H

#include <string>

namespace oracle {

// Loads a file holding content into the editor, saves the editor over an
// older file in the same folder and loads that again. Empty when the text
// came back up to the first zero byte of content, with nothing else on the
// disk and the heap as it was; else what went wrong.
std::string CheckLoadSaveLoad(const std::string &content,
                              const std::string &folder);

} // namespace oracle

#endif
