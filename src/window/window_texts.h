/* The main window's fixed texts, read by the program and by the tests that
   look for its window and its About box. */
#ifndef TOLVANE_WINDOW_TEXTS_H
#define TOLVANE_WINDOW_TEXTS_H

#define MAIN_CLASS_NAME "MyWindowClass"
#define MAIN_TITLE "Tolvane"

/* Windows-1252: 0xA1 is the inverted exclamation mark, 0xF3 is o acute. */
#define ABOUT_TEXT                                                             \
    "\xA1Tolvane!\nPoemas aleatorios para la web.\nVersi\xF3n 1.0"
#define ABOUT_CAPTION "Acerca..."

#endif
