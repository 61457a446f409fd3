// The test programs' outside headers on top of the application's.
#pragma once

#include "precompiled.h"

#include <QtTest/QtTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
