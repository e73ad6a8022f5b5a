/*
 * Starts the helper and returns its result as the exit code.
 */
#include "helper/helpermain.h"

int main(int argc, char **argv)
{
    return quendel::helperMain(argc, argv);
}
