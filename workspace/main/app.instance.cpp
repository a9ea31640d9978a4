/*
 * Defines the process-wide single-instance pointer, which starts out null.
 */
#include "main/app.instance.h"

TSingleTrayApplicationInstance *ApplicationInstance = nullptr;
