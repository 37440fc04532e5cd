// Everything a driver built on the kernel layer includes.
#pragma once

#include "wdm/io.h"
#include "wdm/ke.h"
#include "wdm/objects.h"
#include "wdm/po.h"
#include "wdm/pool.h"
#include "wdm/status.h"
#include "wdm/types.h"
#include "wdm/usb.h"
#include "wdm/usbd.h"
