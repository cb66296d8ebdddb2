#include "zephrane/zephrane.h"
