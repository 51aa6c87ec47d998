/* Attributes that a saved file takes over from the file it replaces; the
   archive bit is set anyway, since the content is new. The program's save and
   the companion's Windows build both keep them. */
#ifndef TOLVANE_KEPT_ATTRIBUTES_H
#define TOLVANE_KEPT_ATTRIBUTES_H

#define KEPT_ATTRIBUTES                                                        \
    (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |                           \
     FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED)

#endif
