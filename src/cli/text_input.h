/* The companion's input: the text an editor would hold, read in blocks and
   cleaned as it comes, so that memory follows what the poem can take, not
   the bytes read. */
#ifndef TOLVANE_CLI_TEXT_INPUT_H
#define TOLVANE_CLI_TEXT_INPUT_H

#include <stddef.h>

enum {
    ENCODING_UNSAID, /* bytes as they are; a UTF-8 look is worth a warning */
    ENCODING_WINDOWS_1252,
    ENCODING_UTF8
};

/* Reads pszPath ("-": standard input) up to its first zero byte or its end,
   converted from UTF-8 to Windows-1252 when encoding is ENCODING_UTF8 and
   cleaned as CleanVerseText cleans. Each line is cut one byte past what a
   slot of the table holds, and the reading stops one line past what a poem
   holds: the builder decides on what is kept as on the whole text. Returns
   the text (free it), or null with the message for the user in pszMsg.
   *pfLooksUtf8 tells whether the bytes, taken as they are, are UTF-8 with
   characters beyond ASCII; *pfEmpty whether there were none at all (a text
   of blank lines is no empty text: the program makes a page of it). */
char *ReadVerseText(const char *pszPath, int encoding, int *pfLooksUtf8,
                    int *pfEmpty, char *pszMsg, size_t cbMsg);

#endif
