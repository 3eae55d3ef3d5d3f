#!/usr/bin/env bash
# Writes the message classes again from the schemas (after a schema change);
# with --check, fails instead when the committed ones differ.  The files in
# the order their registrations run at start-up.
set -euo pipefail
cd "$(dirname "$0")/.."
files=(Common speedcam/SpeedCam speedcam/SpeedCamV2 cloud/Waypoints cloud/Common cloud/FindHistory
       ServiceIds CommonHeader TransportService auth/Auth cloud/Cloud cloud/Settings
       online_poi/OnlinePOI push/PushNotificationAction news/News CommonError)
python3 tools/gen_proto_classes.py "$@" --schemas proto/testdata/schemas --out proto \
  --type-table proto/testing/MessageTypes.h proto/testing/MessageTypes.pb.cpp \
  --randomizer proto/testing/Randomize.h proto/testing/Randomize.pb.cpp "${files[@]}"
python3 tools/gen_proto_classes.py "$@" --no-registration --schemas proto/testdata/testschemas \
  --out proto/testing Chain Leaf
