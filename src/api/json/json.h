#pragma once

// The JSON wire layer in one include: parsing, readers, lenient readings, writers and key conversion.
#include "api/json/jsonarray.h"
#include "api/json/jsonarraywriter.h"
#include "api/json/jsondecodingerror.h"
#include "api/json/jsonobject.h"
#include "api/json/jsonobjectwriter.h"
#include "api/json/jsonparser.h"
#include "api/json/jsonvalue.h"
#include "api/json/keyconversion.h"
#include "api/json/lenientdecoding.h"
