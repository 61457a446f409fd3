/*
 * Hands quorvane::mainRetail to runHostProgram and returns its exit code.
 */
#include "main_retail.h"
#include "host_program.h"

int main(int argc, char** argv) {
    return quorvane::runHostProgram(argc, argv, &quorvane::mainRetail);
}
