package lanternwick;

// The widget's own labels, as translation keys of Lanternwick_<language>.txt.
class Labels {
	// By damage type id as the game's damage collectors report them; every key
	// is written out so the translation check finds it in the source.
	static final damageKeys = [
		"$LW_DMG_PHYSICAL", "$LW_DMG_ENERGY", "$LW_DMG_RADIATION", "$LW_DMG_POISON", "$LW_DMG_FIRE", "$LW_DMG_CRYO"
	];
	static final resistanceKeys = [
		"$LW_RES_PHYSICAL", "$LW_RES_ENERGY", "$LW_RES_RADIATION", "$LW_RES_POISON", "$LW_RES_FIRE", "$LW_RES_CRYO"
	];

	public static function damage(type:Int, armor:Bool):String {
		var keys = armor ? resistanceKeys : damageKeys;
		if (type >= 0 && type < keys.length)
			return keys[type];
		return armor ? "$LW_RES_OTHER" : "$LW_DMG_OTHER";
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
	// The last line of a card too tall for the stage, beside the count.
	public static inline var MORE_ROWS = "$LW_MORE_ROWS";
	public static inline var WEIGHT = "$wt";
	public static inline var VALUE = "$val";
}
