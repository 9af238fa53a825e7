#include "Shopify.Services.h"
