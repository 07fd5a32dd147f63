// Curbside desktop entry point.
#include "host/desktop/App.h"

int main(int argc, char** argv) { return curbside::desktop::RunApp(argc, argv); }
