#include <Vesperon/Application.h>

int main(int argc, char* argv[])
{
    return vesperon::runApplication(argc, argv);
}
