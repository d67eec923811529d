#!/bin/sh
# The sensor for the monitoring server's "SSH Script Advanced" sensor on a
# Linux host. Copy this file to /var/prtg/scriptsxml/ on the host (executable)
# and choose it in the sensor; its parameters are the sensor's (for example
# "Plant.Prf Slct=All"). It runs the sensor in its installation folder, the
# one holding Tervalunx.Dialect and the profiles, whatever folder the server
# starts it in, and the server reads the document it prints.
# Set the two paths below if the package is installed elsewhere.
home=${TERVALUNX_HOME:-/opt/tervalunx/sensor}
sensor=${TERVALUNX_BIN:-/opt/tervalunx/bin/tervalunx}
if ! cd "$home" 2>/dev/null; then
  printf '<Prtg><Error>1</Error><Text>%s</Text></Prtg>\n' \
    "tervalunx.sh: no folder $home; set home in $0 to the folder that holds Tervalunx.Dialect"
  exit 0
fi
exec "$sensor" "$@"
