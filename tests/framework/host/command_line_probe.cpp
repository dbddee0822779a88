// Prints the arguments LaunchRequest::command_line_arguments() reads from this
// process's command line, one line each: "arg " and the argument's UTF-8 in
// hexadecimal, so that no console code page stands between the bytes and the
// test.
#include <cstdio>

#include "framework/host/launch_request.h"

int main(int argc, char** argv) {
  for (const QByteArray& argument : parvola::host::LaunchRequest::command_line_arguments(argc, argv)) {
    std::printf("arg %s\n", argument.toHex().constData());
  }
  return 0;
}
