/* The ids that the resource script, the program and its tests share: the
   editor's child id and the menu command ids. Plain numbers only, so the
   resource compiler and any test can read them alone. */
#ifndef TOLVANE_RESOURCE_H
#define TOLVANE_RESOURCE_H

#define ID_EDITOR 1001

#define ID_ABOUT 9069
#define ID_OPEN 9070
#define ID_EXIT 9071
#define ID_SAVE_AS 9072
#define ID_POEM 9073

#endif
