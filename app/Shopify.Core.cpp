#include "Shopify.Core.h"
