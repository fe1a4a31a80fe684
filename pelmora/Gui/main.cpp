// pelmora: the Tarvelo Utility's windows.
#include "PelmoraWinApp.h"

int main(int argc, char** argv) {
    return CPelmoraWinApp::RunProgram(argc, argv);
}
