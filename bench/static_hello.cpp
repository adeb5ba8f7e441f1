// The least a process can cost: a static program that writes one line and
// ends, against which a bare run of the lesson is compared.
#include <unistd.h>

int main() {
  return write(1, "hello\n", 6) == 6 ? 0 : 1;
}
