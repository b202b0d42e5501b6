/*
 * Hands the command line to korval_main and returns its status.
 */
#include "app/app.h"

int main(int argc, char* argv[]) {
    return korval_main(argc, argv);
}
