// Entry of kelpa, the reply-pad tool.
#include "replypad/kelpa.h"

int main(int argc, char** argv) { return run_kelpa(argc, argv); }
