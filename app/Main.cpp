/*
 * Runs the application object and publishes it as theApp while Run() lasts.
 */
#include "app/QuarnApp.h"

int main(int argc, char **argv)
{
    CQuarnApp app;
    theApp = &app;
    const int status = app.Run(argc, argv);
    // Cleared while the object still exists, so theApp does not dangle during its destruction.
    theApp = nullptr;
    return status;
}
