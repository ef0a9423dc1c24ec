-- Demo installation: ZELK's private database link LOOPBACK, leading back to this database as
-- ZELK itself, so that the table refresher can read a table "on another server" with the
-- owner's own rights. Only the owner creates a private link, hence the CONNECT.
CONNECT ZELK/&password
CREATE DATABASE LINK LOOPBACK CONNECT TO ZELK IDENTIFIED BY &password;
