// The entry point of a program built on the layer: everything happens in
// the application object's InitInstance.
#include "framework/app.h"

int main(int argc, char* argv[]) { return AfxWinMain(argc, argv); }
