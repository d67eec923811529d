#include "run/run_sequence.h"

int main(int argc, char** argv) {
  return tervalunx::RunSensor(argc, argv);
}
