-- The thing types of the sample's Velmora.dat, by id. Items start at 100; creatures, effects and
-- missiles at 1.
SampleThings = {
  Grass = 100,
  Cobblestone = 101,
  Apple = 102,
  Creature = 1,
  Spark = 1,
  Bolt = 1,
}

-- Once the game session exists, the login to a world named on the command line (--world) joins
-- here, and the sample logs the player's name and position when the world's state arrives.
