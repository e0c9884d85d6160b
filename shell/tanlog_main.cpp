// Entry of tanlog: batch mode when a long option asks for it, the viewer otherwise.
#include "shell/batch_mode.h"
#include "shell/viewer.h"

int main(int argc, char** argv) {
  if (is_batch_invocation(argc, argv)) return run_batch(argc, argv);
  return run_viewer(argc, argv);
}
