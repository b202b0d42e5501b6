// Services of the program layer that features call (message box, status rows, help pages,
// time reset). The program installs them at start-up; until then each is a harmless no-op.
#pragma once

struct ShellHooks {
    void (*waitmessage)(const char*);
    void (*showmain)();
    void (*showhelp)(int);
    void (*resetsimtime)();
};
extern ShellHooks shell;
