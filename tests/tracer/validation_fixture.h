// SPDX-License-Identifier: Apache-2.0
/*
 * The validation fixture: a device module whose links misbehave on
 * purpose, for the tracer's validation tests.
 *
 *  - Open entries hand out the lowest free instance number and close
 *    entries release it (90 for one not open); built with
 *    FIXTURE_ONE_INSTANCE, every open hands out instance 1, open or not.
 *  - Every other entry answers 0 for an open instance, 90 otherwise.
 *  - InitDataLink, once armed, stays inside the module until released,
 *    so that a test knows a call is in progress without timing it.
 */
#ifndef ZEMLINK_VALIDATION_FIXTURE_H
#define ZEMLINK_VALIDATION_FIXTURE_H

#include "zemlink_types.h"

enum { FIXTURE_NOT_OPEN = 90 };

/* The next InitDataLink waits inside the module until FixtureRelease. */
#define FIXTURE_ARM "FixtureArm"
/* 1 once the armed call waits inside the module, else 0. */
#define FIXTURE_WAITING "FixtureWaiting"
/* Lets the waiting call return. */
#define FIXTURE_RELEASE "FixtureRelease"
typedef int32_t(ZEM_CALL* FixtureHookFn)(void);

#endif
