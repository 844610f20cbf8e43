#include "app.h"

int main(int argc, char* argv[]) {
    return shibei::ui::runApp(argc, argv);
}
