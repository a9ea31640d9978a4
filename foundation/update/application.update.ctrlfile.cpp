#include "application.update.ctrlfile.h"
