#include "text/FileBuffer.h"
