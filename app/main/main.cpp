// The program's entry point. The test build of the program (tests/app) runs
// the same entry with its probes armed; this one reads no test settings.
#include "app/CKLVApp.h"

int main(int argc, char** argv)
{
    return CKLVApp::Main(argc, argv);
}
