// Entry of vz, the editor launcher.
#include "replypad/editor_launch.h"

int main(int argc, char** argv) { return run_vz(argc, argv); }
