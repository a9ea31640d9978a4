#include "app.instance.h"

TSingleTrayApplicationInstance *ApplicationInstance = nullptr;
