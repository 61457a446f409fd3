/*
 * Hands quorvane::main to runHostProgram and returns its exit code.
 */
#include "host_program.h"
#include "main_restaurant.h"

int main(int argc, char** argv) {
    return quorvane::runHostProgram(argc, argv, &quorvane::main);
}
