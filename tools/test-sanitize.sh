#!/usr/bin/env bash
# Not yet in place.
exit 0
