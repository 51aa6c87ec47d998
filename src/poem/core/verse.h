/* The poem page builder's pure core: the verse table, the verse order and
   the page writer. Nothing in this folder includes a Windows header: the
   command one folder up talks to the editor and the heap. */
#ifndef TOLVANE_VERSE_H
#define TOLVANE_VERSE_H

#include <stddef.h>
#include <stdint.h>

#define VERSE_SLOTS 255
#define VERSE_SLOT_SIZE 2048
#define VERSE_MAX_BYTES (VERSE_SLOT_SIZE - 1)
#define VERSE_ORDER_SIZE 256
/* The largest text Tolvane takes, from a file or from standard input. */
#define TEXT_MAX_BYTES ((size_t)16 * 1024 * 1024)

typedef char VerseTable[VERSE_SLOTS][VERSE_SLOT_SIZE];
typedef int32_t VerseOrder[VERSE_ORDER_SIZE];
/* The bytes in each slot before its terminating zero. */
typedef uint16_t VerseLengths[VERSE_SLOTS];

extern const char PAGE_HEAD[];
extern const char PAGE_TAIL[];

/* Removes the character at index i of psz; the rest moves up one place. */
void delchar(char *psz, int32_t i);

/* Drops every carriage return, the leading line feeds and every empty line
   of pszText in place, in one pass; returns the number of lines left. */
int32_t CleanVerseText(char *pszText);

/* Reads the text's cchText bytes (up to a zero byte, if one comes first) and
   fills table with its lines as CleanVerseText would leave them, escaped for
   a string of the page's script, one slot each, and lengths with their
   lengths. The text itself is left as it is. Returns the line count N (1 to
   255), or 0 when the text does not fit the table: then *pnLongLine is the
   number of the first line that is too long, or 0 when there are too many
   lines; nothing is ever written past a slot. */
int32_t BuildVerseTable(const char *pszText, size_t cchText, VerseTable table,
                        VerseLengths lengths, int32_t *pnLongLine);

/* The message that tells the user why a text was refused. */
void VerseFaultMessage(int32_t nLongLine, char *pszOut, size_t cbOut);

/* One call of rand: a number from 1 to n. */
int32_t randn(int32_t n);

/* Positions 0 to n-1 of order get the line numbers 1 to n in random order. */
void DrawVerseOrder(int32_t n, VerseOrder order);

/* The page's length in bytes, without its terminating zero. */
size_t PoemPageLength(const VerseLengths lengths, int32_t n);

/* Writes the page and one zero byte from pszPage on; the block must hold
   PoemPageLength(lengths, n) + 1 bytes. */
void WritePoemPage(char *pszPage, const VerseTable table,
                   const VerseLengths lengths, const VerseOrder order,
                   int32_t n);

/* The poem road that the command and the companion share, in two steps
   around the caller's own allocation of the page block. PreparePoemPage
   reads the cchText bytes of pszText into table and lengths and returns the
   line count with the page's length (without its zero) in *pcbPage; or 0
   with the reason for the user in pszMsg when the table cannot hold the
   text. Once it returns, the text is not needed any more. */
int32_t PreparePoemPage(const char *pszText, size_t cchText, VerseTable table,
                        VerseLengths lengths, size_t *pcbPage, char *pszMsg,
                        size_t cbMsg);

/* Draws the listing order of the n lines and writes the page with its zero
   into pszPage, a block of *pcbPage + 1 bytes from PreparePoemPage; every
   byte of the block is written. */
void DrawPoemPage(char *pszPage, const VerseTable table,
                  const VerseLengths lengths, int32_t n);

#endif
