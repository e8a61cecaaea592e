package lanternwick;

// The widget's own labels, as translation keys of Lanternwick_<language>.txt.
class Labels {
	// Damage type identifiers as the game's damage collectors report them.
	static final damageNames = ["PHYSICAL", "ENERGY", "RADIATION", "POISON", "FIRE", "CRYO"];

	public static function damage(type:Int, armor:Bool):String {
		var name = type >= 0 && type < damageNames.length ? damageNames[type] : "OTHER";
		return (armor ? "$LW_RES_" : "$LW_DMG_") + name;
	}

	public static function heading(type:Int):String {
		return switch (type) {
			case 29: "$LW_ARMOR";
			case 30: "$LW_BOOK";
			case 35: "$LW_MISC";
			case 43: "$LW_WEAPON";
			case 44: "$LW_AMMO";
			case 47: "$LW_KEY";
			case 48: "$LW_AID";
			case 50: "$LW_NOTE";
			default: null;
		}
	}

	public static inline var SECONDS = "$LW_SECONDS";
	public static inline var QUEST_ITEM = "$LW_QUEST_ITEM";
	public static inline var SKILL_BOOK_NEW = "$LW_SKILL_BOOK_NEW";
	public static inline var SKILL_BOOK_READ = "$LW_SKILL_BOOK_READ";
	public static inline var BOOK_READ = "$LW_BOOK_READ";
	public static inline var WEIGHT = "$wt";
	public static inline var VALUE = "$val";
}
