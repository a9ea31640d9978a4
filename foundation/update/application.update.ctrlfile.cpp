#include "update/application.update.ctrlfile.h"
