/*
 * Defines the interface's virtual destructor once, outside the header.
 */
#include "OrbAutomationObject.h"

OrbAutomationObject::~OrbAutomationObject() = default;
