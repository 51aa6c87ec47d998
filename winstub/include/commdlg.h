// The common file dialogs are declared with the rest, in windows.h.
#include "windows.h"
